permit(principal, action, resource)
when {
  !(context.n < 0 || context.n > 10) && (context.n == 1) == true &&
  !!true && (principal in [User::"alice", User::"bob"]) && (resource is Photo) &&
  (((((((((((context.n))))))))))) == 1 && [1, 2] != [2] && {a: [1]} == {a: [1]}
};
