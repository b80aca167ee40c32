// The foundation on its own: the log's sinks, the preprocessor and the XML
// document over a file access of the test's, and no include of a module
// above it. The same tests make the program base_alone_tests, linked with
// the foundation's objects and nothing else of the engine (extra.cmake).

#include <gtest/gtest.h>

#include <dirent.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/FileAccess.h"
#include "base/Log.h"
#include "base/LogSink.h"
#include "base/Memory.h"
#include "base/Parser.h"
#include "base/Xml.h"

namespace {

// every entry a sink got, as "<level letter> <text>", in the order of all sinks
std::vector<std::string> baseAlone_entries;

struct BaseAloneSink : public LogSink {
	explicit BaseAloneSink(const char *n = "") : name(n) { }
	void message(const char *text) override { add("m",text); }
	void warning(const char *text) override { add("w",text); }
	void error(const char *text) override { add("e",text); }
	const char *getFatalText() const override { return fatal; }
	void add(const char *level,const char *text) { baseAlone_entries.push_back(name + level + " " + text); }
	std::string name;
	const char *fatal = nullptr;
};

// files in memory; a save lands under its name at its commit only
struct BaseAloneFiles : public FileAccess {
	struct Open : public FileAccess::Reader {
		int getSize() const override { return size; }
		int getDiskSize() const override { return (int)data.size(); }
		int read(void *dest,unsigned int size,unsigned int count) override {
			size_t bytes = std::min((size_t)size * count,data.size() - at);
			memcpy(dest,data.data() + at,bytes);
			at += bytes;
			return (size) ? (int)(bytes / size) : 0;
		}
		std::string data;
		size_t at = 0;
		int size = 0;
	};
	struct Save : public FileAccess::Writer {
		int write(const void *src,unsigned int size,unsigned int count) override {
			data.append((const char*)src,(size_t)size * count);
			return count;
		}
		int commit() override {
			if(owner->fail_commit) return 0;
			owner->files[name] = data;
			return 1;
		}
		BaseAloneFiles *owner = nullptr;
		std::string name;
		std::string data;
	};
	
	Reader *open(const char *name) override {
		auto it = files.find(name);
		if(it == files.end()) return nullptr;
		Open *file = new Open();
		file->data = it->second;
		// a folder opens but has no size
		file->size = (it->second == "<folder>") ? -1 : (int)it->second.size();
		return file;
	}
	Writer *save(const char *name) override {
		if(name[0] == '\0' || read_only) return nullptr;
		Save *save = new Save();
		save->owner = this;
		save->name = name;
		return save;
	}
	
	std::map<std::string,std::string> files;
	int fail_commit = 0;
	int read_only = 0;
};

/* The test's sink and file access are installed while a test runs; the
 * ones the program had come back after it.
 */
class BaseAloneTest : public testing::Test {
	protected:
		void SetUp() override {
			baseAlone_entries.clear();
			saved = FileAccess::get();
			FileAccess::set(&files);
			ASSERT_EQ(Log::addSink(&sink),1);
		}
		void TearDown() override {
			Log::removeSink(&sink);
			FileAccess::set(saved);
		}
		
		// the entries that the actions logged, their standard output and error
		template <class F> std::vector<std::string> logged(F &&actions,std::string *out = nullptr,std::string *err = nullptr) {
			baseAlone_entries.clear();
			testing::internal::CaptureStdout();
			testing::internal::CaptureStderr();
			actions();
			std::string o = testing::internal::GetCapturedStdout();
			std::string e = testing::internal::GetCapturedStderr();
			if(out) *out = o;
			if(err) *err = e;
			return baseAlone_entries;
		}
		
		// the preprocessed text of a file, "" when the load failed
		std::string load(Parser &parser,const char *name) {
			char *text = parser.load(name);
			std::string ret = (text) ? text : "";
			if(text) Memory::deallocate(text);
			return ret;
		}
		
		BaseAloneSink sink;
		BaseAloneFiles files;
		FileAccess *saved = nullptr;
};

} // namespace

/******************************************************************************\
*
* Includes
*
\******************************************************************************/

// the foundation's own files include the foundation and the system only
TEST(BaseAlone, IncludesNothingAboveIt) {
	std::string root = std::string(VELMORA_TEST_SOURCE_DIR) + "/engine/";
	std::vector<std::string> modules;
	DIR *dir = opendir(root.c_str());
	ASSERT_NE(dir,nullptr) << root;
	while(struct dirent *entry = readdir(dir)) {
		std::string name = entry->d_name;
		if(name[0] != '.' && entry->d_type == DT_DIR) modules.push_back(name);
	}
	closedir(dir);
	ASSERT_NE(std::find(modules.begin(),modules.end(),"engine"),modules.end());
	
	std::vector<std::string> wrong;
	int num_files = 0;
	dir = opendir((root + "base").c_str());
	ASSERT_NE(dir,nullptr);
	while(struct dirent *entry = readdir(dir)) {
		std::string name = entry->d_name;
		size_t dot = name.rfind('.');
		if(dot == std::string::npos || (name.substr(dot) != ".h" && name.substr(dot) != ".cpp")) continue;
		num_files++;
		std::ifstream file(root + "base/" + name);
		std::string line;
		for(int number = 1; std::getline(file,line); number++) {
			size_t at = line.find_first_not_of(" \t");
			if(at == std::string::npos || line.compare(at,1,"#") != 0) continue;
			at = line.find_first_not_of(" \t",at + 1);
			if(at == std::string::npos || line.compare(at,7,"include") != 0) continue;
			size_t open = line.find_first_of("\"<",at + 7);
			if(open == std::string::npos) continue;
			size_t close = line.find((line[open] == '"') ? '"' : '>',open + 1);
			std::string path = line.substr(open + 1,close - open - 1);
			std::string first = path.substr(0,path.find('/'));
			// a quoted name is the engine's, and must be the foundation's
			bool above = (line[open] == '"') ? (first != "base" || path.find('/') == std::string::npos) :
				(first != "base" && std::find(modules.begin(),modules.end(),first) != modules.end());
			if(above) wrong.push_back("base/" + name + ":" + std::to_string(number) + ": " + path);
		}
	}
	closedir(dir);
	EXPECT_GT(num_files,10);
	std::string list;
	for(const std::string &s : wrong) list += s + "\n";
	EXPECT_TRUE(wrong.empty()) << list;
}

/******************************************************************************\
*
* Log
*
\******************************************************************************/

TEST_F(BaseAloneTest, EntriesReachTheSinksThenTheStreams) {
	std::string out,err;
	std::vector<std::string> got = logged([] {
		Log::message("a %d\n",1);
		Log::warning("b %s\n","x");
		Log::error("c\n");
	},&out,&err);
	EXPECT_EQ(got,(std::vector<std::string>{ "m a 1\n", "w b x\n", "e c\n" }));
	EXPECT_EQ(out,"a 1\n");
	EXPECT_EQ(err,"b x\nc\n");
	
	// a second sink gets every entry after the first; one added twice gets it once
	BaseAloneSink second("2");
	ASSERT_EQ(Log::addSink(&second),1);
	ASSERT_EQ(Log::addSink(&sink),1);
	got = logged([] { Log::warning("d\n"); },&out,&err);
	EXPECT_EQ(got,(std::vector<std::string>{ "w d\n", "2w d\n" }));
	EXPECT_EQ(err,"d\n");
	
	// removed, it gets nothing more; the streams still get every entry
	Log::removeSink(&second);
	Log::removeSink(&sink);
	got = logged([] { Log::message("e\n"); Log::error("f\n"); },&out,&err);
	EXPECT_TRUE(got.empty());
	EXPECT_EQ(out,"e\n");
	EXPECT_EQ(err,"f\n");
	Log::removeSink(&sink);
	ASSERT_EQ(Log::addSink(&sink),1);
}

// the sinks' table is fixed (the allocator logs): a full one refuses a sink
// and keeps the others
TEST_F(BaseAloneTest, FullTableRefusesASink) {
	std::vector<BaseAloneSink> more(16,BaseAloneSink("+"));
	size_t added = 0;
	while(added < more.size() && Log::addSink(&more[added])) added++;
	ASSERT_LT(added,more.size());
	EXPECT_EQ(Log::addSink(nullptr),0);
	std::vector<std::string> got = logged([] { Log::message("g\n"); });
	EXPECT_EQ(got.size(),added + 1);
	EXPECT_EQ(got.front(),"m g\n");
	for(size_t i = 0; i < added; i++) Log::removeSink(&more[i]);
	got = logged([] { Log::message("h\n"); });
	EXPECT_EQ(got,(std::vector<std::string>{ "m h\n" }));
}

// a sink's fatal text comes before the fatal entry's own
TEST_F(BaseAloneTest, FatalPrintsTheSinksTextFirst) {
	sink.fatal = "what went before\n";
	EXPECT_EXIT(Log::fatal("the end %d\n",3),testing::ExitedWithCode(1),"\nVelmora fatal error\nwhat went before\nthe end 3\n");
}

/******************************************************************************\
*
* Preprocessor and XML over the access
*
\******************************************************************************/

TEST_F(BaseAloneTest, PreprocessorReadsThroughTheAccess) {
	files.files["main.h"] = "#include <inner.h>\nVALUE __FILE__\n";
	files.files["inner.h"] = "#define VALUE 42\n";
	Parser parser;
	std::string text;
	std::vector<std::string> got = logged([&] { text = load(parser,"main.h"); });
	EXPECT_TRUE(got.empty()) << got.front();
	EXPECT_NE(text.find("42 \"main.h\""),std::string::npos) << text;
	EXPECT_EQ(text.find("VALUE"),std::string::npos) << text;
	
	// what the access can't open is the preprocessor's error
	files.files["broken.h"] = "#include <missing.h>\n";
	got = logged([&] { text = load(parser,"missing.h"); });
	EXPECT_EQ(text,"");
	EXPECT_EQ(got,(std::vector<std::string>{ "e Parser::load(): can't open \"missing.h\" file\n" }));
	got = logged([&] { text = load(parser,"broken.h"); });
	EXPECT_EQ(text,"");
	ASSERT_FALSE(got.empty());
	EXPECT_NE(got.back().find("can't include \"missing.h\" file"),std::string::npos) << got.back();
}

TEST_F(BaseAloneTest, XmlSavesAndLoadsThroughTheAccess) {
	Xml xml("root","a=\"1\"");
	xml.addChild("child")->setData("text & more");
	for(int binary = 0; binary <= 1; binary++) {
		SCOPED_TRACE(binary);
		std::vector<std::string> got = logged([&] { EXPECT_EQ(xml.save("doc.xml",binary),1); });
		EXPECT_TRUE(got.empty());
		ASSERT_EQ(files.files.count("doc.xml"),1u);
		EXPECT_EQ(files.files["doc.xml"].compare(0,4,(binary) ? "xml0" : "<?xm"),0);
		Xml read;
		got = logged([&] { EXPECT_EQ(read.load("doc.xml"),1); });
		EXPECT_TRUE(got.empty());
		EXPECT_STREQ(read.getName().get(),"root");
		EXPECT_STREQ(read.getData("child").get(),"text & more");
	}
}

// every failure is the document's message, and the previous file stays
TEST_F(BaseAloneTest, XmlFailuresLeaveThePreviousFile) {
	Xml xml("root");
	files.files["doc.xml"] = "<root><old/></root>";
	files.files["folder"] = "<folder>";
	struct Case {
		const char *what;
		int fail_commit;
		int read_only;
		const char *name;
		const char *message;
	};
	const Case cases[] = {
		{ "a commit that fails", 1, 0, "doc.xml", "e Xml::save(): can't write \"doc.xml\" file\n" },
		{ "a file that can't be made", 0, 1, "doc.xml", "e Xml::save(): can't create \"doc.xml\" file\n" },
		{ "no name", 0, 0, "", "e Xml::save(): can't create \"\" file\n" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		files.fail_commit = c.fail_commit;
		files.read_only = c.read_only;
		std::vector<std::string> got = logged([&] { EXPECT_EQ(xml.save(c.name),0); });
		EXPECT_EQ(got,(std::vector<std::string>{ c.message }));
		EXPECT_EQ(files.files["doc.xml"],"<root><old/></root>");
	}
	
	Xml read;
	std::vector<std::string> got = logged([&] { EXPECT_EQ(read.load("missing.xml"),0); });
	EXPECT_EQ(got,(std::vector<std::string>{ "e Xml::load(): can't open \"missing.xml\" file\n" }));
	got = logged([&] { EXPECT_EQ(read.load("folder"),0); });
	EXPECT_EQ(got,(std::vector<std::string>{ "e Xml::load(): can't read \"folder\" file\n" }));
}

// with no access installed nothing opens, and each reader says so
TEST_F(BaseAloneTest, WithoutAnAccessNothingOpens) {
	FileAccess::set(nullptr);
	files.files["doc.xml"] = "<root/>";
	Xml xml("root"),read;
	Parser parser;
	std::string text = "unset";
	std::vector<std::string> got = logged([&] {
		EXPECT_EQ(read.load("doc.xml"),0);
		EXPECT_EQ(xml.save("doc.xml"),0);
		text = load(parser,"doc.xml");
	});
	EXPECT_EQ(got,(std::vector<std::string>{
		"e Xml::load(): can't open \"doc.xml\" file\n",
		"e Xml::save(): can't create \"doc.xml\" file\n",
		"e Parser::load(): can't open \"doc.xml\" file\n",
	}));
	EXPECT_EQ(text,"");
	EXPECT_EQ(files.files["doc.xml"],"<root/>");
}
