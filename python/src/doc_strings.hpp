// Doc strings of the module: a text signature line, "--", an empty line,
// then paragraphs wrapped at 76 columns.
#pragma once

namespace hm::python {

// Set as the class's Py_tp_doc. Because "PolicyEngine()" is followed by "--" and an empty line,
// the interpreter takes it as the text signature, so those lines must keep exactly this shape.
inline constexpr const char* kPolicyEngineDoc =
    "PolicyEngine()\n"
    "--\n"
    "\n"
    "The in-process Halvenmoor policy engine.\n"
    "\n"
    "Wraps the real hm-vesk `AuthzService` over in-memory storage. Constructing\n"
    "it stands up the whole authorization pipeline; `add_policy(...)` loads Cedar\n"
    "policies and `authorize(...)` returns a real, fail-closed decision.";

// "$self" marks the bound instance, which the interpreter leaves out of the signature it shows for
// the method.
inline constexpr const char* kReadyDoc =
    "ready($self)\n"
    "--\n"
    "\n"
    "True once the engine is constructed. Proves the real hm-vesk AuthzService\n"
    "linked + constructed in-process. Touches both fields so neither is optimised\n"
    "away.";

// The name in the signature line must match the keyword the binding accepts, "policy_json".
// Renaming one without the other makes the documented keyword fail with an unexpected-keyword
// TypeError.
inline constexpr const char* kAddPolicyDoc =
    "add_policy($self, policy_json)\n"
    "--\n"
    "\n"
    "Load a Cedar policy into the engine.\n"
    "\n"
    "`policy_json` is a JSON object with the hm-vesk [`Policy`] shape — at\n"
    "minimum `{\"name\": ..., \"code\": \"<cedar>\"}`. `id` is generated when omitted;\n"
    "`active` defaults to true and `created_at`/`updated_at` default to now, so a\n"
    "developer never has to hand-write timestamps. Runs the REAL policy\n"
    "validation + load path (`AuthzService::add_policy`).";

// The same rule applies: "request_json" here must match the binding's parameter name.
inline constexpr const char* kAuthorizeDoc =
    "authorize($self, request_json)\n"
    "--\n"
    "\n"
    "Authorize a request and return the decision as a JSON string.\n"
    "\n"
    "`request_json` is the hm-vesk [`AuthorizationRequest`] shape — at minimum\n"
    "`{\"principal\": ..., \"action\": ..., \"resource\": ...}`; `context`, `intent`,\n"
    "`execution_id`, etc. are optional. The returned JSON is the\n"
    "[`AuthorizationResponse`](hm_vesk::models::AuthorizationResponse):\n"
    "`decision` (\"Allow\"/\"Deny\"/...), `reason`, `details`, and more.\n"
    "\n"
    "This drives the FULL production pipeline in-process — delegation-chain\n"
    "validation, intent, goal, intelligent policy selection, Cedar evaluation,\n"
    "strict-subset scope attenuation, enforcement effects — and is fail-closed:\n"
    "an unmatched request denies.";

// Both names, in this order, match the two binding parameters; a positional call fills them in the
// order shown here.
inline constexpr const char* kAttenuateScopeDoc =
    "attenuate_scope($self, parent_scope_json, requested_scope_json)\n"
    "--\n"
    "\n"
    "Attenuate a requested sub-agent scope against its parent's granted scope\n"
    "with the real strict-subset validator, `validate_strict_subset` — the same\n"
    "one the platform enforces when a run spawns a sub-agent.\n"
    "\n"
    "`parent_scope_json` is a `GrantedScope` and `requested_scope_json` a\n"
    "`RequestedScope`. Returns a JSON string:\n"
    "  * on success `{\"decision\":\"Allow\",\"granted_scope\":{...}}` with the\n"
    "    resolved (clamped) child scope;\n"
    "  * on a strict-subset violation\n"
    "    `{\"decision\":\"Deny\",\"reason\":\"...\",\"violations\":[...]}`.\n"
    "\n"
    "Fail-closed: a child scope that is not a strict subset of the parent denies.\n"
    "This is the Corvend simplification of the check: a single tenant (parent and\n"
    "child tenant are treated as equal) and no tenant time-budget ceiling,\n"
    "because cross-tenant isolation and tenant-budget clamps belong to a separate\n"
    "control plane, not to the in-process engine.";

// Attached to a module-level function that takes no arguments, so its signature line carries no
// "$self".
inline constexpr const char* kVersionDoc =
    "version()\n"
    "--\n"
    "\n"
    "Return the package version: a trivial smoke function that confirms the\n"
    "module imports.";

}  // namespace hm::python
