// The text ends after the condition, with no statement to guard.
int x;
if(x)
