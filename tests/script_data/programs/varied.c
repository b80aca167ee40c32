/* A program that touches most of the language, for the reference listing:
 * every change of the compiler must leave its code byte for byte.
 */
#define SCALE 3
/* The brackets round X and round the product keep a sum passed in, or an operator beside the
   macro, from regrouping: TWICE(1 + 2) gives 6, not 5. */
#define TWICE(X) ((X) * 2)
#ifdef SCALE
#define HAS_SCALE 1
#else
#define HAS_SCALE 0
#endif

enum { RED, GREEN = 10, BLUE };
enum { LIMIT = 100 };

int counter = 0;
float ratio = 0.5f;
vec3 origin = vec3(1.0f, 2.0f, 3.0f);
vec4 color;
mat4 transform;
quat rotation;
string title = "varied" " program\t";
int table[4];
int map[];
string names[0];

int later(int a);
int bump() { counter++; return counter; }

class Shape {
	int id;
	float size = 1.5f;
	Shape() { id = 0; }
	Shape(int i) { id = i; size = size * 2.0f; }
	int area() { return id * SCALE; }
	int scaled(int k = 2) { return area() * k; }
	~Shape() { counter--; }
};

class Square : Shape {
	int side;
	Square(int s) { id = s; side = s; }
	int area() { return side * side; }
	private:
	int hidden() { return side + 1; }
	public:
	int open() { return hidden() - 1; }
};

class Vec {
	int x;
	int y;
	Vec(int a, int b) { x = a; y = b; }
	Vec operator+(Vec a, Vec b) { return new Vec(a.x + b.x, a.y + b.y); }
	int operator<(Vec a, Vec b) { return a.x * a.x + a.y * a.y < b.x * b.x + b.y * b.y; }
	int __get__(Vec v, int i) { return i ? v.y : v.x; }
};

namespace geometry {
	int unit = 1;
	int area(int w, int h = 2) { return w * h * unit; }
	namespace inner {
		/* area(3) is found in the enclosing namespace and takes h = 2, so with unit 1 and counter
		   still 0 when main() calls this, it gives 1 + 0 + 6 = 7. */
		int deep() { return ::geometry::unit + ::counter + area(3); }
	}
}

namespace geometry {
	float half(float v) { return v * 0.5f; }
}

int overload() { return 1; }
int overload(int a) { return a + 1; }
int overload(int a, int b) { return a + b; }

int swap(int &p, int &q) {
	int t = p;
	p = q;
	q = t;
	return t;
}

int fib(int n) {
	if(n < 2) return n;
	return fib(n - 1) + fib(n - 2);
}

int later(int a) { return a * 21 + HAS_SCALE; }

int generator(int a) {
	yield a;
	yield a + 1;
	wait 2;
	return 9;
}

int logic(int a, int b, int c) {
	int r = (a && b) * 100 + (b || c) * 10 + (a && b || c);
	r += a ? b : c ? a : b;
	/* No brackets here, so the grouping rests on precedence: by C's rules the shifts come first,
	   then &, ^ and |. With (1, 0, 1) it adds 0 | (0 ^ 2) = 2. */
	r += !a | b & c ^ a << 2 >> 1;
	r -= ~b % 3;
	return r == 4 != (a <= b) && (b >= c || a > c);
}

float vectors() {
	vec3 v = origin * 2.0f + vec3(0.0f, 1.0f, 0.0f);
	v.x++;
	float t = --v.y + ratio;
	v.z += 0.25f;
	v[1] *= 3.0f;
	vec4 w = vec4(v, 1.0f);
	w.w -= ratio;
	/* With origin at (1, 2, 3), v is now (3, 12, 6.25) and w.w is 0.5, so the result is 3 + 120 +
	   0.5 + 12.5 = 136. */
	return v.x + v.y * 10.0f + w.w + TWICE(v.z);
}

string strings(int n) {
	string s = title + n + "\n";
	s += "\"quoted\" and 'c' {braces}";
	return s + '{';
}

int loops(int n) {
	int total = 0;
	for(int i = 0; i < n; i++) {
		if(i == 3) continue;
		if(i > 8) break;
		total += i;
	}
	int k = 0;
	while(k < n) { k += 2; if(k == 6) continue; total -= k; }
	do { k--; } while(k > 0);
	forloop(int j = 0; n; 2) total += j;
	forloop(int j = 1; 4) total ^= j;
	for(;;) { total++; if(total > LIMIT) break; }
	for(k = 0; k < 3; k++, total += 10) { }
	return total;
}

int switches(int v) {
	int s = 0;
	switch(v + 1) {
		case RED: s = 1; break;
		case GREEN:
		/* There is no break: v = 10 enters here through BLUE, which is 11, sets s to 2 and falls
		   into the next case, leaving 5. */
		case (BLUE): s = 2;
		case 20: s += 3; break;
		default: s = 9;
	}
	switch(v) {
		/* Case 2 lies inside the loop body. A v of 1 starts from 5 and leaves with 65; a v of 2
		   jumps past both the assignment and the first test, and goes from 9 to 69. */
		case 1: s = 5; while(s < 50) { case 2: s += 20; }
	}
	return s;
}

int arrays() {
	table[0] = 4;
	table[1] = table[0] * 2;
	table[2]++;
	names.append("a");
	names.append("b");
	names.append(0, "c");
	names.remove(1);
	map[3] = 30;
	map[1] = 10;
	int sum = 0;
	foreach(int v; table) sum += v;
	foreachkey(int key; map) sum += key;
	foreach(string n; names) sum += strlen(n);
	int local[3];
	local[2] = sum;
	return local.size() + table.size() + map.size() + map.find(3) + names.find("c") + local[2];
}

int objects() {
	Shape s = new Shape(4);
	Square q = new Square(3);
	Vec a = new Vec(1, 2);
	Vec b = new Vec(3, 4);
	Vec c = a + b;
	int r = s.area() + s.scaled() + s.scaled(5) + q.area() + q.open() + c.x + c[1];
	if(a < b) r++;
	r += s.call("area");
	delete s;
	return r + is_user_class(q) + is_int(r) + is_string(title);
}

int jumps(int n) {
	int m = 0;
again:
	m++;
	if(m < n) goto again;
	string where = "done";
	/* where is a string variable, not a label: the jump goes to the label its value names, done,
	   so m = 100 is skipped and jumps(4) returns 4. */
	goto where;
	m = 100;
done:
	return m;
}

int dynamic(int m) { return call("later", m) + call("overload", m, 2); }

void threads() {
	thread("generator", 5);
}

int main() {
	int u = 1;
	int v = 2;
	swap(u, v);
	int r = fib(10) + later(2) + overload() + overload(1) + overload(1, 2);
	r += geometry::area(3) + geometry::area(3, 4) + geometry::inner::deep() + geometry::half(4.0f);
	r += logic(1, 0, 1) + vectors() + strlen(strings(3)) + loops(12) + switches(10) + switches(1);
	r += arrays() + objects() + jumps(4) + dynamic(1) + generator(1) + bump();
	r += u * 10 + v + TWICE(SCALE) + GREEN + BLUE;
	{
		int r2 = r;
		{ int r3 = r2 + 1; r = r3; }
	}
	return r;
}

int top = 7;
/* A statement outside any function: later(1) is 22, so top goes from 7 to 29. */
top += later(1);
