/* Small dense linear systems and real polynomial roots.
 *
 * luDecompose takes a column-major n x n matrix (the layout of mat4) and
 * leaves its LU decomposition with partial pivoting in row-major order: the
 * multipliers of L below the diagonal (unit diagonal implied), U on and above.
 * index[r] is the input row that became row r. The solvers and the
 * determinant work on that row-major form.
 *
 * Polynomials are num coefficients in ascending powers.
 */

#ifndef __VELMORA_SOLVE_H__
#define __VELMORA_SOLVE_H__

// +1 or -1 (the sign of the row permutation), 0 for a pivot below 1e-6
int luDecompose(float *m,int n,int *index);

// A x = b; x and b are distinct arrays
void luSolve(float *x,const float *lu,const float *b,int n,const int *index);
void luSolve3(float *x,const float *lu,const float *b,const int *index);
void luSolve4(float *x,const float *lu,const float *b,const int *index);
void luSolve5(float *x,const float *lu,const float *b,const int *index);
void luSolve6(float *x,const float *lu,const float *b,const int *index);

// sign is the value luDecompose returned
float luDeterminant(const float *lu,int n,int sign);

/* Real roots in ascending order; returns their number. precision is the
 * inverse of the bracket width (1e6 brackets a root to about 1e-6). A root
 * where the derivative vanishes too is reported twice. num is 1 to 33; roots
 * must hold up to 2 * (num - 1) values.
 */
int biSolve(float *roots,const float *c,int num,float precision);

#endif /* __VELMORA_SOLVE_H__ */
