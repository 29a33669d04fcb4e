permit(principal, action, resource)
when {
  if context.n > 0 then
    if context.s == "x" then principal == User::"alice" else false
  else
    (if resource is Photo then true else context.missing)
};
