permit(principal, action, resource)
when {
  decimal("1.2345").lessThan(decimal("1.2346")) &&
  decimal("-922337203685477.5808").lessThanOrEqual(decimal("0.0")) &&
  decimal("10.0").greaterThan(decimal("9.9999")) &&
  decimal("3.14").greaterThanOrEqual(decimal("3.14")) &&
  decimal("1.0") == decimal("1.0000")
};
forbid(principal, action, resource) when { decimal("1.23456") == decimal("1.2345") };
