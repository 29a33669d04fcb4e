permit(principal, action, resource) when { context.n == 
