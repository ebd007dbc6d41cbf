// line comment
/* block comment
   spanning lines */
#include <stdio.h>
  #define MAX(a, b) \
      ((a) > (b) ? (a) : (b))
#define X 1 // trailing comment
#define Y 2 /* directive comment */ more
#if defined(A) /* comment that
   goes on */ && defined(B)
#endif /* closes
*/
int main(int argc, char *argv[])
{
  unsigned long x = 0x1F + 017 + 019 + 1.5e+3 + .5 + 123abc + 0x + 1.0f + 10UL + 1e5 + 1ee;
  x = 1e+ + 0x1.5 + 1.0fL + 1uu + 1LLL + 0xABCDEFul + 1..2 + 09.5 + 1e5e + 1.5u;
  char c = 'a', d = '\'', e = '\\';
  const char *s = "string with \"escapes\" and \\";
  const char *m = "continued \
on the next line";
  x <<= 2; x >>= 1; x->y; a::b; x...; x != y; x && y || z; ~x; x %= 3; x ^= 1;
  x = a ? b : c; x++; x--; x /= 2; x += @ + $ + `;
  Int INT int;
  x # not a directive
  asm mov eax, 1
  asm
  {
    mov eax, 2 /* asm comment
    still */ nop
  }
  __asm { /* block
  comment */ int 3 }
  asm /* asm statement
  comment */ mov eax, 3
  _asm nop
  /* unclosed
}
