' Comment line
Option Explicit
Dim total, i, name
REM this is a keyword, not a comment
Function Add(ByVal a, ByRef b)
  Add = a + b
End Function
total = 0
For i = 1 To 10 Step 2
	total = total + i * 1.5E3
Next
If total <> 0 And total >= 5 Or total <= 7 Or x => 1 Then name = "said ""hi"""
d = #1/1/2024# & #unclosed
s = """triple"
x = 5 ' trailing comment "not a string"
y = "a 'quote' inside"
z = a!b $c %d ?e @f [g] \h `i |j ~k {l} ^m
w = a_b1 __x END end eNd
unclosed = "string to end
Привет = 1
