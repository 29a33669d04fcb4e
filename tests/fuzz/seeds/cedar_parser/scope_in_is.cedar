permit(
  principal is User in Group::"friends",
  action in [Action::"view", Action::"edit", Action::"comment"],
  resource is Photo
);
forbid(principal in User::"alice", action in Action::"admin", resource in Album::"private");
