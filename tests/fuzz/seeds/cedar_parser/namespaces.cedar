permit(
  principal == Acme::Staff::User::"alice",
  action in [Acme::Action::"view", Action::"view"],
  resource is Acme::Media::Photo in Acme::Media::Album::"trip"
)
when { Acme::Media::Photo::"p" in Acme::Media::Album::"trip" && context.n is Long || true };
