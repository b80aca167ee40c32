// A do-nothing program that has the parameters it is given by name and keeps
// what each was last set to and the slot it was looked up with.

#ifndef VELMORA_TESTS_OBJECTS_PARAMETER_SHADER_H
#define VELMORA_TESTS_OBJECTS_PARAMETER_SHADER_H

#include <map>
#include <string>
#include <vector>

#include "render/null/NULLShader.h"

namespace objects_test {

class ParameterShader : public NULLShader {
	public:
		explicit ParameterShader(std::vector<std::string> list) : names(list) { }
		int findParameter(int slot) override { (void)slot; return -1; }
		int findParameter(const char *name) override {
			for(size_t i = 0; i < names.size(); i++) if(names[i] == name) return (int)i;
			return -1;
		}
		int findParameter(const char *name,int slot) override {
			int id = findParameter(name);
			if(id != -1) slots[name] = slot;
			return id;
		}
		void setParameterFloat(int index,const float *value,int size) override { values[names[index]] = std::vector<float>(value,value + size); }
		void setParameterFloatArray(int index,const float *value,int size,int num) override { values[names[index]] = std::vector<float>(value,value + size * num); }
		std::vector<std::string> names;
		std::map<std::string,int> slots;
		std::map<std::string,std::vector<float>> values;
};

} // namespace objects_test

#endif /* VELMORA_TESTS_OBJECTS_PARAMETER_SHADER_H */
