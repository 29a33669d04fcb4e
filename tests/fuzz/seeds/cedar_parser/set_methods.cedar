permit(principal, action, resource)
when {
  ["x", "y", "z"].contains(context.s) &&
  [1, 2, 3, 4].containsAll([context.n, 2]) &&
  [User::"alice", User::"bob"].containsAny([principal]) &&
  ![1, "one", true, Photo::"p"].isEmpty() &&
  !([] .containsAny([1]))
};
