permit(principal, action, resource)
when {
  ip("192.168.1.10").isInRange(ip("192.168.0.0/16")) &&
  ip("127.0.0.1").isLoopback() && ip("::1").isLoopback() &&
  ip("224.0.0.1").isMulticast() && ip("ff02::1").isMulticast() &&
  ip("10.0.0.0/8").isIpv4() && ip("2001:db8::/32").isIpv6() &&
  !ip("10.1.2.3").isInRange(ip("10.1.2.4/32"))
};
forbid(principal, action, resource) when { ip("1.2.3.256").isIpv4() };
