// The emoticon catalogue: the resource manager's categories and emoticons, and the action
// emoticons (the manager's entries first, then the member's own list in its ini file).
//
// Which thread calls: the UI thread.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CChatEditCtrl;

class CEmotionLoader {
public:
    struct EMOTION_INFO {
        std::int32_t id = 0;
        std::u16string code;  // empty for catalogue emoticons
        std::u16string path;  // the picture's full path
        std::u16string tooltip;
    };
    struct ACTEMOTION_INFO {
        std::int32_t id = 0;  // the ini section for the member's own entries
        std::u16string path;
        std::u16string text;  // the manager's ready-made text; empty from the ini file
        std::u16string tooltip1;
        std::u16string tooltip2;
        // The ini section the entry came from; 0 for the resource manager's entries.
        int section = 0;
    };
    struct emotion_catagory {
        std::int32_t id = 0;
        std::u16string name;
        std::set<std::int32_t> ids;
    };

    // Reads the resource manager's categories and emoticons; false when there is no manager or
    // it refuses the category or emoticon list.
    bool LoadCategories();
    // Keeps the action emoticons' ini file and its folder. False for an empty path, one without
    // a separator, an absolute path or one with a ".." step.
    bool SetIniPath(const std::u16string& path);
    // Reads the manager's action emoticons, then the ini file's sections 1 .. "emotion_num".
    bool LoadActEmotions();

    const std::vector<EMOTION_INFO>& Emotions() const { return m_emotions; }
    const std::vector<ACTEMOTION_INFO>& ActEmotions() const { return m_actEmotions; }
    const std::vector<emotion_catagory>& Categories() const { return m_categories; }
    const std::u16string& IniPath() const { return m_iniPath; }
    const std::u16string& IniFolder() const { return m_iniFolder; }

private:
    std::vector<EMOTION_INFO> m_emotions;
    std::vector<ACTEMOTION_INFO> m_actEmotions;
    std::vector<emotion_catagory> m_categories;
    std::u16string m_iniPath;
    std::u16string m_iniFolder;
};

// Appends {path, sortText, the table's size, id} to the edit's picture table, re-sorts the table
// by sort text and answers the new entry's table index; with no sort text (null: an empty text is
// a sort text, as every catalogue emoticon's code text is empty), no or an empty path or a
// negative id it only answers the table's size.
int AddSortedTextEntry(int emotionId, const std::u16string* sortText, CChatEditCtrl* edit, const std::u16string* path);
