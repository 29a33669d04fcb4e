@id("x") @id("y")
permit(principal, action, resource) when { {a: 1, a: 2}.a == 1 };
