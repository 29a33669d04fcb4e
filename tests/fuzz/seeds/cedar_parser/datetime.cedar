permit(principal, action, resource)
when {
  datetime("2024-10-15") < datetime("2024-10-15T11:35:00Z") &&
  datetime("2024-10-15T11:35:00.123+0100").offset(duration("1h")) >= datetime("2024-10-15T11:35:00.123Z") &&
  datetime("2024-10-15T23:59:59Z").toDate() == datetime("2024-10-15") &&
  datetime("1969-12-31T23:00:00Z").toTime() == duration("23h") &&
  datetime("2024-10-16").durationSince(datetime("2024-10-15")) == duration("1d")
};
