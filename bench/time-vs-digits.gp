# The series' time against the decimals: the measured medians of bench/results.csv for the
# program and its GMP peer, and the quadratic a*n^2 fitted to each.
# gnuplot -e "csv='bench/results.csv'; png='bench/time-vs-digits.png'; machine='...'" this file
set datafile separator ','
set terminal pngcairo size 960,600 font 'sans,11'
set output png
if (!exists("machine")) machine = ''
set title sprintf("Time of the pi series against decimals (medians)\n%s", machine)
set xlabel 'decimals'
set ylabel 'seconds'
set key top left box opaque
set grid
set xrange [0:*]
set yrange [0:*]
set format x '%.0f'
set format y '%g'
set fit quiet
set fit logfile '/dev/null'

# The decimals and the seconds of a one-thread row of the series, undefined for the other rows.
is(name) = strcol(1) eq name && column(3) == 1
n(row) = is('series/CALCPI') || is('series/gmp_mpn') ? column(2) : 1/0
ruva_s(row) = is('series/CALCPI') ? column(4) / 1e9 : 1/0
gmp_s(row) = is('series/gmp_mpn') ? column(4) / 1e9 : 1/0
a = 1e-10
b = 1e-10
ruva(x) = a * x**2
gmp(x) = b * x**2
fit ruva(x) csv skip 1 using (n(0)):(ruva_s(0)) via a
fit gmp(x) csv skip 1 using (n(0)):(gmp_s(0)) via b

set samples 200
plot csv skip 1 using (n(0)):(ruva_s(0)) with points pt 7 ps 1.6 lc rgb '#c0392b' title 'ruva: CALCPI, measured', \
     ruva(x) with lines lw 2 lc rgb '#c0392b' title sprintf('ruva: fitted %.3g s × n²', a), \
     csv skip 1 using (n(0)):(gmp_s(0)) with points pt 5 ps 1.4 lc rgb '#2471a3' title 'GMP mpn peer, measured', \
     gmp(x) with lines lw 2 dt 2 lc rgb '#2471a3' title sprintf('GMP mpn peer: fitted %.3g s × n²', b)
