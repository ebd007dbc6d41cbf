{ Syntax highlighting }
unit Sample;
{$MODE DELPHI}
interface
uses SysUtils, Classes;
type
  TFoo = class(TObject)
  private
    FX: Integer;
  public
    property X: Integer read FX write FX stored True nodefault;
    property Y: Integer index 3 read GetY implements IFoo;
    procedure Bar; overload; stdcall; deprecated;
  end;
exports
  Foo index 1 name 'Foo';
var read: Integer; name: string;
implementation
(* ansi comment *) (* ansi
   spanning *)
{ brace comment
  spanning }
{$IFDEF DEBUG
  spanning directive }
procedure TFoo.Bar;
var
  S: string;
begin
  S := 'it''s' + #13#10 + #$0D + 'unclosed;
  X := $FF + 1..10 + 1.5E-3 + 2e+ + 3.0 + 4-5;
  if (X <> 0) and (X >= 1) or (X <= 2) then X := X shl 1 // comment
  else X := @Bar; P := @@Bar; A[(.1.)] := 0;
  End1 := Begin_x; BEGIN end;
  asm
    mov eax, 1 { asm comment } {$R+}
    (* asm ansi *) nop
    { asm comment
      spanning } (* asm ansi
      spanning *) {$IFDEF X
      spanning asm directive }
  end;
  x := a | b ¤ c ! d " e % f & g ? h \ i ^ j ` k ~ l;
  package contains requires;
end;
end.
