# One measurement of the series: the second fibre's hot section at 41 C.
unit temp=25
zone start-m=4000 end-m=4500 temp=41
