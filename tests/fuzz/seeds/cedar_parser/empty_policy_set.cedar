// Nothing but comments: an empty policy set.

// The request is then denied.
