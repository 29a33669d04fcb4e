permit(principal, action, resource)
when {
  duration("1d2h3m4s5ms").toMilliseconds() == 93784005 &&
  duration("-90m").toHours() == -1 && duration("36h").toDays() == 1 &&
  duration("90s").toMinutes() == 1 && duration("1500ms").toSeconds() == 1 &&
  duration("1h") > duration("59m59s999ms") && duration("0ms") <= duration("-0s")
};
