// The text ends after the for header, where a body must follow.
int c;
for(;c;)
