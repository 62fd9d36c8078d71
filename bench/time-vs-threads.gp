# The time of the series and of the conversion at the largest size against the threads: the
# medians of bench/results.csv, their GMP peers (one thread) and the ideal of one thread's time
# divided by the threads.
# gnuplot -e "csv='bench/results.csv'; png='bench/time-vs-threads.png'; machine='...'" this file
set datafile separator ','
set terminal pngcairo size 960,680 font 'sans,11'
set output png
if (!exists("machine")) machine = ''
set title sprintf("Time against threads at 157822 decimals (medians)\n%s", machine)
set xlabel 'threads'
set ylabel 'seconds'
set key below box
set bmargin 8
set grid
set logscale x 2
set logscale y 10
set format y '%g'

# The threads and the seconds of a row of the largest size, undefined for the other rows; the
# rows of one program follow each other, so that their points join.
is(name) = strcol(1) eq name && column(2) == 157822
stats csv skip 1 using (is('series/CALCPI') ? column(3) : 1/0) nooutput
set xrange [0.8:STATS_max * 1.25]
set xtics (1, 2, 4, 8)
if (STATS_max != 1 && STATS_max != 2 && STATS_max != 4 && STATS_max != 8) \
    set xtics add (sprintf('%d (all)', STATS_max) STATS_max)
t(row) = column(3)
s(name) = is(name) ? column(4) / 1e9 : 1/0
peer_s(name) = is(name) ? column(6) / 1e9 : 1/0
ideal_s(name) = is(name) ? column(4) / column(8) / column(3) / 1e9 : 1/0

plot csv skip 1 using (t(0)):(s('series/CALCPI')) with linespoints pt 7 ps 1.6 lw 2 lc rgb '#c0392b' title 'ruva: CALCPI', \
     csv skip 1 using (t(0)):(peer_s('series/CALCPI')) with lines lw 2 dt 2 lc rgb '#2471a3' title 'GMP mpn peer series', \
     csv skip 1 using (t(0)):(ideal_s('series/CALCPI')) with lines lw 1 dt 3 lc rgb '#c0392b' title 'CALCPI: one thread / threads', \
     csv skip 1 using (t(0)):(s('convert/CONVERTPI')) with linespoints pt 5 ps 1.4 lw 2 lc rgb '#d35400' title 'ruva: CONVERTPI', \
     csv skip 1 using (t(0)):(peer_s('convert/CONVERTPI')) with lines lw 2 dt 2 lc rgb '#1e8449' title 'GMP mpn\_get\_str', \
     csv skip 1 using (t(0)):(ideal_s('convert/CONVERTPI')) with lines lw 1 dt 3 lc rgb '#d35400' title 'CONVERTPI: one thread / threads'
