<?php
// line comment with "quotes" and /* no block */
# hash comment
/* block comment on one line */ $a = 1;
/* block comment

   spanning lines
*/ echo $a;
function printNumber()
{
  $number = 0x1F + 1e-5 - 1-2 + 1.5g + 1..5 + 10L;
  print "The number is $number and {$a['x']} and ${b} and $obj->name->sub";
  print "$a[0] $a['key'] $a[b]->c $a[$i] $ {$x} \$b \{$c} $a$b";
  $s = 'it\'s' . "\\" . "a\\\"b" . '\\';
  $m = "multi
line $x[0] string";
  $t = 'single
quoted';
  $e = "";
  if ($i <= $n && $j != 3 || !$k) { $i++; $j--; $k += 2; $l <<= 1; $m << 2; }
  $p->q = $r ? $s : @$t; $u %= 2; $v *= 3; $w ^= 1; $x |= 4; $y &= 5; $z /= 6;
  $a == $b; $a === $b; $a => $b; $a >> 1; $a >= 1; $a -= 1; $a || $b; $a & $b;
  $arr = array(1, 2); $h = [1] + [2]; ~$i; $j ? : $k;
  $имя = "Строка"; // комментарий Ё ё Ч ч
  Чай чай;
  ECHO Echo echo echo1 __FILE__ __line__ old_function cfunction endswitch;
  $ = $ ;
  `ls` \ x
}
?>
