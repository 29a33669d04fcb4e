@id("p1") permit(principal, action, resource);
@id("p2") forbid(principal == User::"bob", action, resource);
permit(principal, action == Action::"view", resource in Album::"a") when { context.n == 1 };
forbid(principal, action, resource) when { principal.banned };
permit(principal is User, action, resource is Photo in Album::"a") unless { context has blocked };
