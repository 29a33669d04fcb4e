@id("allow-view")
@advice("shown to the caller")
@enforcement_effect("observe")
@obligate_redact("ssn, email")
@flag
permit(principal, action == Action::"view", resource);
