# The loop of loop.vrl as a POSIX shell script: three nested counting loops
# of 100 each, the innermost joining, measuring, copying and comparing texts.
i=""
while :; do
  i="${i}x"
  j=""
  while :; do
    j="${j}x"
    k=""
    while :; do
      k="${k}x"
      w="${k}y"
      n=${#k}
      t=$w
      [ "$n" -lt 100 ] || break
    done
    n=${#j}
    [ "$n" -lt 100 ] || break
  done
  n=${#i}
  [ "$n" -lt 100 ] || break
done
echo ${#t}
