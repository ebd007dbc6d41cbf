#!/usr/bin/perl -w
use strict;
use warnings;
no integer;
my ($a, @list, %hash) = (1, (2, 3), ());
$_ = $ARGV[0]; @ARGV = (); print $ENV{HOME}, %INC, @INC, $0, $1, $$, $@, $!, $argv;
$warn = $^W + $^X + $^Q + $, + $^
my $s = "double \"quoted\" with \\";
my $t = 'single \' quote';
my $u = """triple";
if ($a eq 'x' and $b ne "y" or not $c) { print "ok\n"; }
$x **= 2; $y <=> $z; $a ... $b; $c .. $d; $e .= "s"; $f -> g; $o->m(.5);
$n = 1e-5 + 0x1F - 10-5 + 1_000 + 3.14 + 1..10 + 2E-3;
$r = $h % $k; $m %= 3; $v x= 2; $w = $q x 3;
&& &&= &= ** *= ++ += -- -= -> /= :: << <<= <= => =~ == >> >>= >= ^= || ||= |= !~ != !
`backtick` ¤
$str = "unclosed string
sub name { local $_ = shift; return lc; }
print STDERR $x . $y, $z.$w;
%
x
