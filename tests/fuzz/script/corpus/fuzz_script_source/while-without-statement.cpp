// The condition is true, but the text ends before any body.
int c = 1;
while(c)
