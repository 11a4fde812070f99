// A short file.
int shortFile = 1;
