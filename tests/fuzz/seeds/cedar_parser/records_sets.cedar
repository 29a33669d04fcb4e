permit(principal, action, resource)
when {
  {a: 1, "b c": [1, 2, {x: true}], nested: {deep: {deeper: "yes"}}}.a == context.n &&
  {a: 1, b: "two"}["b"] == "two" &&
  {x: [1, 2], y: {}} == {y: {}, x: [2, 1, 1]} &&
  [] == [] && [[1], [2, 3]].contains([3, 2]) &&
  ![].isEmpty() == false
};
