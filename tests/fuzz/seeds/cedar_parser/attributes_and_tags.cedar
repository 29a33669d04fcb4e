permit(principal, action, resource)
when {
  principal.department == "eng" && resource.owner == principal &&
  resource.hasTag("sensitivity") && resource.getTag("sensitivity") == "low" &&
  context["s"] == "x" && principal in resource.viewers
};
