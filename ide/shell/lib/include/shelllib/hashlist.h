// CHashList: named entries kept in the order they were added, found by name through an index that
// lists, per name, every entry added under it (first added first). CMapList: the same with a key
// of any hashable type, and AddIndexFirst for an entry that a key lookup is to meet before the
// ones added earlier. Positions stay valid until RemoveAll; the lists own their copied values but
// never what a pointer value points to.
#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace shell {

// Buckets of every index, allocated when the list is made.
inline constexpr size_t kHashListBuckets = 1024;

// What both lists share: entries in insertion order and, per key, the positions of the entries
// added under it.
template <class Node, class Key>
class IndexedEntries {
public:
    using List = std::list<Node>;
    using POSITION = typename List::iterator;
    using CONST_POSITION = typename List::const_iterator;
    using PositionList = std::vector<POSITION>;

    IndexedEntries() { m_index.rehash(kHashListBuckets); }
    IndexedEntries(const IndexedEntries&) = delete;
    IndexedEntries& operator=(const IndexedEntries&) = delete;

    // Every entry added under the key, first met first; null when there is none.
    const PositionList* Lookup(const Key& key) const {
        auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : &it->second;
    }
    void RemoveAll() {
        m_entries.clear();
        m_index.clear();
    }
    size_t GetCount() const { return m_entries.size(); }
    bool IsEmpty() const { return m_entries.empty(); }
    POSITION begin() { return m_entries.begin(); }
    POSITION end() { return m_entries.end(); }
    CONST_POSITION begin() const { return m_entries.begin(); }
    CONST_POSITION end() const { return m_entries.end(); }
    const Node& front() const { return m_entries.front(); }

protected:
    POSITION Append(Node node) { return m_entries.insert(m_entries.end(), std::move(node)); }
    PositionList& PositionsOf(const Key& key) { return m_index[key]; }

private:
    List m_entries;
    std::unordered_map<Key, PositionList> m_index;
};

template <class T>
struct HashListNode {
    T value;
    std::string name;  // empty: reachable only by walking
};

template <class T>
class CHashList : public IndexedEntries<HashListNode<T>, std::string> {
    using Base = IndexedEntries<HashListNode<T>, std::string>;

public:
    using NODE = HashListNode<T>;
    using typename Base::POSITION;
    using typename Base::PositionList;

    CHashList() = default;
    virtual ~CHashList() = default;

    POSITION Add(std::string_view name, T value) {
        POSITION pos = this->Append(NODE{std::move(value), std::string(name)});
        if (!name.empty()) this->PositionsOf(pos->name).push_back(pos);
        return pos;
    }
    // The value of the first entry added under the name; null when there is none.
    T* Find(std::string_view name) {
        const PositionList* list = Lookup(name);
        return list ? &list->front()->value : nullptr;
    }
    const T* Find(std::string_view name) const { return const_cast<CHashList*>(this)->Find(name); }
    const PositionList* Lookup(std::string_view name) const { return Base::Lookup(std::string(name)); }
};

template <class K, class V>
struct MapListNode {
    V value;
    K key;
};

template <class K, class V>
class CMapList : public IndexedEntries<MapListNode<K, V>, K> {
    using Base = IndexedEntries<MapListNode<K, V>, K>;

public:
    using NODE = MapListNode<K, V>;
    using typename Base::POSITION;
    using typename Base::PositionList;

    POSITION Add(const K& key, V value) {
        POSITION pos = this->Append(NODE{std::move(value), key});
        this->PositionsOf(key).push_back(pos);
        return pos;
    }
    // Appended to the walk, but first for a lookup of its key.
    POSITION AddIndexFirst(const K& key, V value) {
        POSITION pos = this->Append(NODE{std::move(value), key});
        PositionList& list = this->PositionsOf(key);
        list.insert(list.begin(), pos);
        return pos;
    }
    V* Find(const K& key) {
        const PositionList* list = this->Lookup(key);
        return list ? &list->front()->value : nullptr;
    }
};

} // namespace shell
