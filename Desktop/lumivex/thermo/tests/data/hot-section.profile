# The unit at 25 C, a hot section in the second fibre and a cold one in the third.
unit temp=25
zone start-m=4000 end-m=4500 temp=60
zone start-m=7600 end-m=8000 temp=5
