// A line comment before the policy.
permit( // after a token
  principal == User::"al\u{69}ce", // an escaped letter in an entity id
  action == Action::"view",
  resource == Photo::"p"
)
when {
  // quotes, backslashes, control characters and code points
  "tab\there\nline \"quoted\" back\\slash \0 \'single\'" != "" &&
  "\u{1F600}\u{e9}" == "😀é" && "\x41\x7f" == "A\u{7f}"
};
// A trailing comment without a newline at the end