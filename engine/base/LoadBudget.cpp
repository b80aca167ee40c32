/* LoadBudget: the open load of each thread.
 */

#include "base/LoadBudget.h"
#include "base/Set.h"
#include "base/String.h"

namespace {

// One open load, shared by the nested scopes of its thread. depth counts those scopes, read sums
// the distinct files, and spent sums the charges.
struct LoadBudgetState {
	int depth;
	int refused;
	long long read;
	long long spent;
	String name;
	Set<String> files;
};

// a load belongs to the thread that opened it: a background loader keeps its own
thread_local LoadBudgetState *load_budget_state __attribute__((tls_model("initial-exec"))) = nullptr;

// A load that has read 100 bytes may spend 4194304 + 102400 = 4296704 bytes.
long long load_budget_allowed(const LoadBudgetState *state) {
	return (long long)LoadBudget::FREE + state->read * LoadBudget::PER_BYTE;
}

} // namespace

/*
 */
LoadBudget::Scope::Scope(const char *name) : outer(0) {
	LoadBudgetState *state = load_budget_state;
	if(state == nullptr) {
		state = new LoadBudgetState();
		state->depth = 0;
		state->refused = 0;
		state->read = 0;
		state->spent = 0;
		state->name = (name) ? name : "";
		load_budget_state = state;
		outer = 1;
	}
	// Inner scopes only raise the depth: their names are ignored and the outermost one's is kept.
	state->depth++;
}

// The state goes when the depth returns to zero, so a scope must end on the thread that began it.
LoadBudget::Scope::~Scope() {
	LoadBudgetState *state = load_budget_state;
	if(state == nullptr) return;
	if(--state->depth > 0) return;
	load_budget_state = nullptr;
	delete state;
}

/*
 */
int LoadBudget::isOpened() {
	return (load_budget_state != nullptr);
}

void LoadBudget::addFile(const char *name,long long bytes) {
	LoadBudgetState *state = load_budget_state;
	if(state == nullptr || bytes <= 0) return;
	String key = (name) ? name : "";
	// The first size given for a name stands, so reading a file again does not raise the
	// allowance.
	if(state->files.find(key) != state->files.end()) return;
	state->files.append(key);
	state->read += bytes;
}

int LoadBudget::spend(long long bytes) {
	LoadBudgetState *state = load_budget_state;
	// Without an open load nothing is metered and every charge passes.
	if(state == nullptr) return 1;
	if(state->refused) return 0;
	// The charge that breaks the limit is still added, so getSpent() can exceed getAllowed().
	if(bytes > 0) state->spent += bytes;
	if(state->spent <= load_budget_allowed(state)) return 1;
	// The refusal sticks: a later addFile() raises the allowance but does not lift it.
	state->refused = 1;
	return 0;
}

int LoadBudget::isRefused() {
	LoadBudgetState *state = load_budget_state;
	return (state != nullptr && state->refused);
}

/*
 */
const char *LoadBudget::getName() {
	LoadBudgetState *state = load_budget_state;
	return (state) ? state->name.get() : "";
}

long long LoadBudget::getRead() {
	LoadBudgetState *state = load_budget_state;
	return (state) ? state->read : 0;
}

long long LoadBudget::getSpent() {
	LoadBudgetState *state = load_budget_state;
	return (state) ? state->spent : 0;
}

// Gives 0 when no load is open, although spend() then accepts any amount.
long long LoadBudget::getAllowed() {
	LoadBudgetState *state = load_budget_state;
	return (state) ? load_budget_allowed(state) : 0;
}
