// A file longer than the bound that does not say why.
int line1 = 1;
int line2 = 2;
int line3 = 3;
int line4 = 4;
int line5 = 5;
int line6 = 6;
int line7 = 7;
int line8 = 8;
int line9 = 9;
int line10 = 10;
int line11 = 11;
