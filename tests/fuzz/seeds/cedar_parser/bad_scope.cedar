permit(principal == [User::"a"], action == Photo::"p", resource);
permit(principal, resource, action);
permit(principal, action);
