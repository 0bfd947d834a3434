#pragma once
// The owner/name tree that database components, sessions and datasets live in. An owner frees the
// components it owns, newest first, when it is destroyed; a component freed earlier leaves its
// owner's list. Names are free-form (empty allowed) and are what error messages and automatic
// session names are made from.
//
// Two state flags mirror how a form brings its components to life: while Loading, property setters
// only store their values (no opening, no checks against siblings that may not exist yet), and
// Loaded() ends that phase so a component can act on what was stored; Designing marks components
// edited in a designer, where opening failures must not prompt.
#include <string>
#include <vector>

class TComponent {
public:
    explicit TComponent(TComponent* owner = nullptr);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    TComponent* Owner() const { return owner_; }
    // The components this one owns, oldest first.
    const std::vector<TComponent*>& Components() const { return components_; }

    bool IsLoading() const { return loading_; }
    bool IsDesigning() const { return designing_; }
    bool IsDestroying() const { return destroying_; }
    void SetDesigning(bool designing) { designing_ = designing; }
    // Starts the loading phase; Loaded() ends it (overrides call the base first).
    void BeginLoading() { loading_ = true; }
    virtual void Loaded() { loading_ = false; }

protected:
    // Called on the owner after a component joined (inserted) or left its list.
    virtual void ComponentInserted(TComponent& component) {}
    virtual void ComponentRemoved(TComponent& component) {}

private:
    void Insert(TComponent& component);
    void Remove(TComponent& component);

    std::string name_;
    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    bool loading_ = false;
    bool designing_ = false;
    bool destroying_ = false;
};
