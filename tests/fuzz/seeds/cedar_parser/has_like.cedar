permit(principal, action, resource)
when {
  context has n && context has "s" && context.s like "x*" &&
  !(resource has owner) && !(principal has name.first) &&
  "a*b" like "a\*b" && "photo.jpg" like "*.jpg" && "" like "*"
};
