permit(principal, action is Action, resource) when { 1 < 2 < 3 && 6 / 2 == 3 && 5 % 2 == 1 };
forbid(principal, action, resource) when { context.if && decimal(1).foo() && unknown::fn("x") };
permit(principal, action, resource);;
