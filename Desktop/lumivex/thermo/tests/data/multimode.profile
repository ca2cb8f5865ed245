unit temp=25
zone start-m=1500 end-m=1700 temp=45
