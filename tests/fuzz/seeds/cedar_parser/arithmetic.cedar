permit(principal, action, resource)
when {
  context.n + 2 * 3 - -4 == 11 && 5 * -1 * -1 == 5 && - -7 == 7 &&
  -9223372036854775808 < 9223372036854775807 && (1 + 2) * (3 - 4) < 0
};
forbid(principal, action, resource) when { 9223372036854775807 + context.n > 0 };
forbid(principal, action, resource) when { -9223372036854775807 - 2 < 0 };
