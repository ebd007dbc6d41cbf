// Syntax highlighting
function printNumber()
{
  var number = 1234;
  var x;
  document.write("The number is " + number);
  for (var i = 0; i <= number; i++)
  {
    x++;
    x--;
    x += 1.0;
  }
  i += @; // illegal character
}
body.onLoad = printNumber;
var s = 'it\'s' + "a\\" + "b\\\"c" + """x" + '' + "" + 'open
var h = 0x1F + 0XaB + 12x5 + 1e5 + 0xG + 1..5 + 1...5 + a...b + 1.5.6;
/* block comment

   still */ x = NaN && Math || onload || onLoad; /* one */ y = null;
a %= b; a *= c; a &= d; a |= e; a -= f; a->b; a /= 2; a / 2; a && b || c;
a ! b ( c ) d , e : f ; g < h = i > j ? k [ l ] m { n } o ~ p;
#$^`\ x
All all All1 POSITIVE_INFINITY getUTCMilliseconds _private $jq
var имя = "Строка"; // Ё ё Ч ч
/* open at end
