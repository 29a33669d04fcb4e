permit(principal == User::"a\qb", action, resource) when { "\u{110000}" == "unterminated };
