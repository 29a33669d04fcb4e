permit(principal == ?principal, action, resource in ?resource);
