forbid(principal, action, resource)
unless { principal == User::"alice" || context.n >= 1 };
permit(principal, action, resource)
when { true }
unless { context.s != "x" }
when { resource == Photo::"p" };
