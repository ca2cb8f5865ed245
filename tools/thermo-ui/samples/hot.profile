# The unit at 25 C and a hot section of 62 C half way along the second fibre.
unit temp=25
zone start-m=4000 end-m=4500 temp=62
