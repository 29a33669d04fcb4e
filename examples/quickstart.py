"""Quick start: import the engine and show its version."""
import halvenmoor_engine as hm

print("halvenmoor_engine", hm.version())
