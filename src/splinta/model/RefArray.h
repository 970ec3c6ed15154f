#pragma once
// CRefArray: the module's array. It holds its elements by value, in order; copying an array copies
// every element. An index outside the array (or a negative size) is a programming error and raises
// std::invalid_argument, which the boundary around host entries reports.
//
// Resizing keeps the first elements and default-constructs the new ones. Elements are relocated by
// moving when the storage grows, so an element's move keeps everything it holds (host set handles
// included); copying is where a class decides what a copy leaves out.

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

template <class T> class CRefArray {
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    CRefArray() = default;
    virtual ~CRefArray() = default;
    CRefArray(const CRefArray&) = default;
    CRefArray(CRefArray&&) noexcept = default;
    CRefArray& operator=(CRefArray&&) noexcept = default;

    // Makes this array as long as other and assigns every element in order, so that elements kept
    // from before go through their own assignment.
    CRefArray& operator=(const CRefArray& other)
    {
        if (this != &other) {
            SetSize(other.GetSize());
            for (std::size_t i = 0; i < m_items.size(); ++i)
                m_items[i] = other.m_items[i];
        }
        return *this;
    }

    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_items.empty(); }

    void SetSize(int size)
    {
        if (size < 0)
            throw std::invalid_argument("CRefArray: negative size " + std::to_string(size));
        m_items.resize(static_cast<std::size_t>(size));
    }
    // Destroys every element and frees the storage.
    void RemoveAll() { std::vector<T>().swap(m_items); }

    T& operator[](int index) { return m_items[Checked(index)]; }
    const T& operator[](int index) const { return m_items[Checked(index)]; }
    T& ElementAt(int index) { return m_items[Checked(index)]; }
    const T& GetAt(int index) const { return m_items[Checked(index)]; }

    // Returns the index of the new last element.
    int Add(const T& item)
    {
        m_items.push_back(item);
        return GetSize() - 1;
    }
    int Add(T&& item)
    {
        m_items.push_back(std::move(item));
        return GetSize() - 1;
    }

    // Inserts a copy before index; at or beyond the end the array first grows to index elements
    // (new ones default-constructed), so the copy lands at index.
    void InsertAt(int index, const T& item)
    {
        if (index < 0)
            throw std::invalid_argument("CRefArray: negative insert index " + std::to_string(index));
        if (index >= GetSize()) {
            SetSize(index + 1);
            m_items[static_cast<std::size_t>(index)] = item;
            return;
        }
        T copy(item); // item may be an element of this array
        m_items.insert(m_items.begin() + index, std::move(copy));
    }

    // Destroys count elements from index on and closes the gap.
    void RemoveAt(int index, int count = 1)
    {
        if (count < 0 || index < 0 || index > GetSize() - count)
            throw std::invalid_argument("CRefArray: remove of " + std::to_string(count) + " at " +
                                        std::to_string(index) + " outside " + std::to_string(GetSize()));
        m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
    }

    // Destroys every element the predicate holds for, in one pass; the rest keep their order.
    template <class Predicate> void RemoveIf(Predicate predicate)
    {
        m_items.erase(std::remove_if(m_items.begin(), m_items.end(), predicate), m_items.end());
    }

    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }

private:
    std::size_t Checked(int index) const
    {
        if (index < 0 || index >= GetSize())
            throw std::invalid_argument("CRefArray: index " + std::to_string(index) + " outside 0.." +
                                        std::to_string(GetSize() - 1));
        return static_cast<std::size_t>(index);
    }

    std::vector<T> m_items;
};
